/* The plain floor gives up nothing. */
void floorConfine(int folder);

void floorConfine(int folder) { (void)folder; }
