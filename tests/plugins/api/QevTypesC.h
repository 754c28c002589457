#pragma once
/* The type lists as a C plug-in expands them (QevTypesC.c is built as C). */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QevTypeRowC {
  int32_t id;
  const char* name;
  int32_t size;
} QevTypeRowC;

extern const QevTypeRowC kQevVarTypesC[];
extern const size_t kQevVarTypesCCount;
extern const QevTypeRowC kQevVarAliasesC[];
extern const size_t kQevVarAliasesCCount;
extern const QevTypeRowC kQevMapTypesC[];
extern const size_t kQevMapTypesCCount;

#ifdef __cplusplus
}
#endif
