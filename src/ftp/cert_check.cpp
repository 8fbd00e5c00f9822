// The certificate questions and the always-trusted store.
#include "ftp/cert_check.h"

#include <string>

#include "config/dirs.h"
#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/known_certs.h"
#include "ftp/session.h"
#include "ftp/tls.h"
#include "util/paths.h"

namespace {

enum Answer { ANSWER_REFUSE = 0, ANSWER_ONCE = 1, ANSWER_ALWAYS = 2 };

std::string store_path() {
  std::string path = user_dir;
  path_join(path, "known_certs");
  return path;
}

int ask(Session& s, const CertificateInfo& info, bool changed) {
  const std::string where = s.host + ":" + std::to_string(s.port);
  // A changed certificate offers Refuse first, so that Enter never lets it in.
  static constexpr int kNew[] = {ANSWER_REFUSE, ANSWER_ONCE, ANSWER_ALWAYS, ANSWER_REFUSE};
  static constexpr int kChanged[] = {ANSWER_REFUSE, ANSWER_REFUSE, ANSWER_ONCE, ANSWER_ALWAYS};
  const int chosen = s.observer->ask_certificate(where.c_str(), info, changed);
  if (chosen < 0 || chosen > 3) return ANSWER_REFUSE;
  return changed ? kChanged[chosen] : kNew[chosen];
}

void remember(Session& s, const std::string& fingerprint) {
  const std::string path = store_path();
  const std::string contents = known_cert_put(read_known_certs(path), s.host, s.port, fingerprint);
  if (!write_known_certs(path, contents)) cc_log(s, msg(M_RESP_KNOWN_CERTS_UNWRITABLE), path.c_str());
}

}  // namespace

bool accept_certificate(Session& s, ssl_st* tls) {
  const CertificateInfo info = certificate_info(tls);
  if (info.verified) return true;
  // A batch's extra connection is never asked: it takes what its browsing
  // session was let in with, or is not used.
  if (s.tag > 0 && !s.accepted_fingerprint.empty() && s.accepted_fingerprint == info.fingerprint)
    return true;
  const std::string stored = known_cert_find(read_known_certs(store_path()), s.host, s.port);
  if (!stored.empty() && stored == info.fingerprint) {
    s.accepted_fingerprint = info.fingerprint;
    return true;
  }
  int answer = ANSWER_REFUSE;
  if (s.observer->user_present()) answer = ask(s, info, !stored.empty());
  if (answer == ANSWER_ALWAYS) remember(s, info.fingerprint);
  if (answer == ANSWER_REFUSE) {
    cc_log(s, "%s", msg(M_RESP_TLS_CERT_REFUSED));
    return false;
  }
  s.accepted_fingerprint = info.fingerprint;
  return true;
}
