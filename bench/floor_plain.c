/* The plain floor gives up nothing. */
void floorConfine(void);

void floorConfine(void) {}
