int a = M(7) + M1(2.5f);
const char* s = M2("fast\tlane"); // M(1)
/* M(3)
 */ int b = M3(0x1F);
