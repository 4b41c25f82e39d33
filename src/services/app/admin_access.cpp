/*
 * Checks the editor tag in QUORVAL_EDITOR builds and otherwise always refuses.
 */
#include "services/app/admin_access.h"

#include "services/app/features.h"

bool AdminAccess::allowed(const Features& features) {
#ifdef QUORVAL_EDITOR
  return features.has(EDITOR_TAG);
#else
  (void)features;
  return false;
#endif
}
