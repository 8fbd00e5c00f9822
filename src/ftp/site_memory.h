// What the run has learnt of each site (user, host and port): the fallbacks
// its sessions found. Every session of a site starts from what the site
// taught, and a new site starts from nothing. Main thread only: a batch's
// extra sessions are taught when made and give back what they learnt once
// their threads are joined.
#pragma once

#include <string>

struct Session;

// The fallbacks a session of a site learned (commands sent together
// refused, directories entered alone, MLSD and LIST options refused): every
// session of the site for the rest of the run starts from them.
struct SiteKnowledge {
  bool pipelining_refused = false;
  bool enter_alone = false;
  bool mlsd_refused = false;
  bool list_options_refused = false;
  // What either knows.
  void merge(const SiteKnowledge& other);
};
SiteKnowledge learned_by(const Session& s);
// Gives s what its site taught, besides what s learned itself.
void teach(Session& s, const SiteKnowledge& known);

// The site a session is logged in to: user, host and port.
std::string site_key(const Session& s);
// What s's site has taught so far (made empty the first time).
SiteKnowledge& site_memory(const Session& s);
// What s learned goes to its site's memory.
void remember_site(const Session& s);
// s starts from what its site taught.
void recall_site(Session& s);
// Forgets every site (tests).
void forget_sites();
