/*
 * Defines one constant whose value is chosen by ZAL_DOUBLE_VARIANT.
 */
#include "doubles/double.h"

namespace zaldouble {

// Needs extern because a namespace-scope const defaults to internal linkage.
extern const Variant kVariant = Variant::ZAL_DOUBLE_VARIANT;

}  // namespace zaldouble
