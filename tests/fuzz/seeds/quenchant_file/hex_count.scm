$3 points
100 2000 first point
300	-4000 sign dropped
800 1000
