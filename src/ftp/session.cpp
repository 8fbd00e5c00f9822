/*
 * Defines the one global Session, site, with default members.
 */
#include "ftp/session.h"

Session site;
