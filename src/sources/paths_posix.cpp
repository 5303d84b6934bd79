/*
 * Looks at the first character alone, so "~/x" is relative, as is the empty path.
 */
#include "sources/paths.h"

namespace PlgCfg {

bool IsAbsolutePath(std::u16string_view path) { return !path.empty() && path.front() == u'/'; }

}  // namespace PlgCfg
