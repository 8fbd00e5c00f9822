/*
 * Defines the single global session the layers above pass down.
 */
#include "panels/browsing_session.h"

Session site;
