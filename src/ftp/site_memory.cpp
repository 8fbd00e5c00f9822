/*
 * Keeps one SiteKnowledge per user@host:port key in a process-wide map and moves fallback flags
 * between it and sessions. Flags only accumulate: merge ORs them, so remembering a session that
 * knows less leaves the record unchanged, and teaching never clears a flag a session set. Sessions
 * without a host are neither recorded nor taught.
 */
#include "ftp/site_memory.h"

#include <map>

#include "ftp/session.h"

namespace {
std::map<std::string, SiteKnowledge> sites;
}  // namespace

void SiteKnowledge::merge(const SiteKnowledge& other) {
  pipelining_refused = pipelining_refused || other.pipelining_refused;
  enter_alone = enter_alone || other.enter_alone;
  mlsd_refused = mlsd_refused || other.mlsd_refused;
  list_options_refused = list_options_refused || other.list_options_refused;
}

SiteKnowledge learned_by(const Session& s) {
  return SiteKnowledge{s.pipelining_refused, s.enter_alone, s.mlsd_refused, s.list_options_refused};
}

void teach(Session& s, const SiteKnowledge& known) {
  SiteKnowledge both = learned_by(s);
  both.merge(known);
  s.pipelining_refused = both.pipelining_refused;
  s.enter_alone = both.enter_alone;
  s.mlsd_refused = both.mlsd_refused;
  s.list_options_refused = both.list_options_refused;
}

std::string site_key(const Session& s) { return s.user + "@" + s.host + ":" + std::to_string(s.port); }

SiteKnowledge& site_memory(const Session& s) { return sites[site_key(s)]; }

void remember_site(const Session& s) {
  if (s.host.empty()) return;
  site_memory(s).merge(learned_by(s));
}

void recall_site(Session& s) {
  if (!s.host.empty()) teach(s, site_memory(s));
}

void forget_sites() { sites.clear(); }
