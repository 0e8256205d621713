#include "manager/site_passwords.h"

#include "kit/site_keys.h"
#include "kit/text_dates.h"
#include "manager/message_boxes.h"

namespace manager {
namespace {

// Loaded at the first password asked for and kept for the run.
kit::SiteKeys keys;
bool loaded = false;

}  // namespace

bool LoadSiteKeysOnce(std::string& error) {
  if (loaded) return true;
  loaded = kit::LoadSiteKeyTable(kit::SiteKeyPath(""), error, keys);
  return loaded;
}

const kit::SiteKeys& LoadedSiteKeys() {
  return keys;
}

bool SiteKeysReady() {
  std::string error;
  if (LoadSiteKeysOnce(error)) return true;
  // The whole reason, with its fix, in the box: the status line is too
  // narrow for the file's path and the command that mends it.
  ShowMessageBox("No passwords: the site keys are refused", error);
  return false;
}

std::string ShownPassword(kit::UserKey baseKey, int site, int updateAction) {
  std::string password = kit::SitePassword(keys, baseKey, site, updateAction);
  return password.empty() ? std::string(7, '-') : password;
}

std::string PasswordEntry(kit::UserKey baseKey, int site, int updateAction) {
  std::string number = kit::NumberText(site);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  return number + ": " + ShownPassword(baseKey, site, updateAction) + "   ";
}

void ForgetSiteKeys() {
  loaded = false;
  keys = {};
}

}  // namespace manager
