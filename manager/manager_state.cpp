/*
 * Defines the run's shared state once; RunManager and its helpers fill it.
 */
#include "manager/manager_state.h"

namespace manager {

UserDatabaseFile UserFile;
platform::TextFile SettingsFile;
kit::PackedDate StartDate = 0;
kit::BuildTexts Build;

}  // namespace manager
