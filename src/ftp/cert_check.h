// Whether to go on with a server whose certificate was not verified.
#pragma once

struct Session;

struct ssl_st;

// True to go on with the site's control connection over tls. A verified
// certificate passes; one stored by "always" for this host and port passes;
// another is shown with once / always / refuse (a changed one as a warning).
// Without a user to ask (a command-line fetch) it is refused.
bool accept_certificate(Session& s, ssl_st* tls);
