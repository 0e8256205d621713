#pragma once
// The users list's two group forms. "Mark Records " adds to the marks every
// user whose name, subscription date, security and update action lie within
// typed ranges; "Update Fields " gives every marked user a new subscription
// date, security or update action at once. Both return with UserFile where
// it stood.

#include "manager/marked_set.h"

namespace manager {

// True when confirmed with F10; marks are only ever added.
bool MarkRecords(MarkedSet& marked);

// True when confirmed with F10; the marks stay as they are.
bool UpdateFields(const MarkedSet& marked);

}  // namespace manager
