(setvar "LUNITS" 4) (rtos 17.5) (getvar "DIMZIN") (setvar "OSMODE" 0) (trans '(1.0 2.0 0.0) 0 1)
