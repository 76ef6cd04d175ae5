/*
 * Exports the release call, handing argument and result through unchanged.
 */
#include "doubles/double.h"

ZAL_EXPORT ZalInt ZAL_CALL FreeZALInterface(ZalInstance** instance) {
    return zaldouble::FreeInterface(instance);
}
