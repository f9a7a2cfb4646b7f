(strcat "ab" (substr "hello" 2 3) (itoa 42) (rtos 17.5 4 2) (angtos 0.7 1 4))
(vl-string-subst "x" "l" "hello") (strcase "abc") (atof "1.5e3") (distof "1'-6\"" 4)
