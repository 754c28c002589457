/*
 * Expands the shared type lists into plain tables while compiled as C, so that C++ tests can
 * compare them with their own expansion.
 */
#include "QevTypesC.h"

#include "plugins/api/QevApi.h"

const QevTypeRowC kQevVarTypesC[] = {
#define X(sfx, NAME, id, name, size) {QEV_TYPE_##NAME, name, size},
    QEV_VAR_TYPES(X)
#undef X
};
/* The header declares the arrays without a length, so sizeof works only here and the count must be
   exported. */
const size_t kQevVarTypesCCount = sizeof kQevVarTypesC / sizeof kQevVarTypesC[0];

const QevTypeRowC kQevVarAliasesC[] = {
#define X(NAME, alias) {QEV_TYPE_##NAME, alias, 0},
    QEV_VAR_TYPE_ALIASES(X)
#undef X
};
const size_t kQevVarAliasesCCount = sizeof kQevVarAliasesC / sizeof kQevVarAliasesC[0];

const QevTypeRowC kQevMapTypesC[] = {
#define X(sfx, NAME, code, name, bytes) {QEV_MAPTYPE_##NAME, name, bytes},
    QEV_MAP_TYPES(X)
#undef X
};
const size_t kQevMapTypesCCount = sizeof kQevMapTypesC / sizeof kQevMapTypesC[0];

/* The pixel sizes of the list are the records' sizes. */
QEV_STATIC_ASSERT(sizeof(QevDMPixel) == 10 && sizeof(QevWMPixel) == 8 && sizeof(QevAuxWMPixel) == 8);
