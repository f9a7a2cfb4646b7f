(wcmatch "Room 101" "Room #*,Office*") (wcmatch "abc" "[a-c]bc") (read "(1 . 2)") (type 1.0) (fix 2.7) (float 3)
