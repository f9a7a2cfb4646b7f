(tblsearch "LAYER" "0") (tblnext "LTYPE" t) (tblobjname "BLOCK" "*Model_Space") (regapp "MYAPP") (dictsearch (namedobjdict) "ACAD_GROUP")
