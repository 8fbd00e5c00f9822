// Placeholder until index files are read: no description is attached.
#include "util/descriptions.h"

int offer_descriptions() { return 0; }
