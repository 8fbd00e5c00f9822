/*
 * Defines the global site record, login flag and firewall login.
 */
#include "ftp/site.h"

Site site;
int login_in_progress = 0;
std::string firewall_user, firewall_password;
