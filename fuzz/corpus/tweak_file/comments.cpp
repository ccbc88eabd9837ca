// a comment \
 M( 5)
"a string \
goes on" M(-8);
/*/ M(x) */
int c = M(SPEED);
