int x = M(4);
const char* s = "never closed;
int y = M(-0x1F);
