/*
 * Exports the creation call, handing argument and result through unchanged.
 */
#include "doubles/double.h"

ZAL_EXPORT ZalInt ZAL_CALL GetZALInterface(ZalInstance** instance) {
    return zaldouble::GetInterface(instance);
}
