#pragma once
// The values of operation-script programs (types 40 to 44 of the variable
// factory): a program (CQuillProgram, 40) is a set of named blocks; a block
// (CQuillBlock, 41) is a namespace of variables and a list of statements; a
// statement is a call node (CQuillFunc, 42) of a built-in, whose arguments
// may themselves be calls, lists or variants evaluated before the call. A
// token (CQuillToken, 44) is a piece of text with a kind; nothing here
// makes tokens.
//
// Storage: plain CVar and CVarList values, owned by the lists that hold
// them (programs by the engine's program list, "QuillScript.Scripts").
// Copies: a block or call node copies deeply; a copied call node keeps its
// link to the definition it was made from, so the calls of a block passed
// as an argument still conform to their prototypes. A program is not
// copyable.
// Threads: none of these takes a lock. A program is built and run on one
// thread; a block queued for the calculation thread is run there while the
// builder leaves its program alone (the engine sets a deleted program aside
// until the job is over, QuillEngine.h).
#include <cstdint>
#include <string>

#include "core/TypeIds.h"
#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {

class CQuillBlock;
class CQuillProgram;

// A built-in's entry: the call node as its result variable, the argument
// list conformed to the prototype, the block whose statement runs.
using QuillFuncProc = bool (*)(CVar* rval, CVarList* args, CQuillBlock* block);

// Kinds of tokens, 0 to 28.
enum QuillTokenType : int32_t {
  QTT_null,
  QTT_type,
  QTT_name,
  QTT_func,
  QTT_membername,
  QTT_memberfunc,
  QTT_optr,
  QTT_optr_dot,
  QTT_optr_assign,
  QTT_optr_minus,
  QTT_optr_negate,
  QTT_optr_amp,
  QTT_lit_void,
  QTT_lit_bool,
  QTT_lit_char,
  QTT_lit_num,
  QTT_lit_int,
  QTT_lit_float,
  QTT_lit_str,
  QTT_comma,
  QTT_colon,
  QTT_semicolon,
  QTT_space,
  QTT_newline,
  QTT_bra,
  QTT_bra_close,
  QTT_paren,
  QTT_paren_close,
  QTT_block,
  QTT_count
};

class CQuillToken {
 public:
  CQuillToken() = default;
  virtual ~CQuillToken() = default;
  CQuillToken(const CQuillToken&) = delete;
  CQuillToken& operator=(const CQuillToken&) = delete;

  // The kind's name; another kind reports and leaves out empty.
  bool GetTokenTypeName(std::string& out) const;
  // Text, kind and sub-tokens; false only for a null target.
  bool CopyTo(CQuillToken* target) const;

  std::string text;
  int32_t kind = QTT_null;
  CVarList subTokens;
};

class CQuillFunc : public CVar {
 public:
  CQuillFunc() = default;
  ~CQuillFunc() override = default;
  VORN_SMALL_POOL_OPERATORS

  // Makes a definition: the result variable of the return type, a copy of
  // the prototype as the argument list, the entry.
  bool Create(QuillFuncProc entry, VarTypeID returnType, const CVarList* proto);
  // Makes a call node from the definition found by name for the program
  // (its units qualify a plain name).
  bool InitByName(const char* name, const CQuillProgram* program);
  // Re-creates the result variable with the return type when a run changed
  // it, then calls the entry.
  bool Call(CVarList* args, CQuillBlock* block);
  // Return type, result variable, arguments, entry and the definition link;
  // false only for a null target.
  bool CopyTo(CQuillFunc* target) const;

  VarTypeID GetReturnType() const { return m_returnType; }
  CVarList& GetArgs() { return m_args; }
  const CVarList& GetArgs() const { return m_args; }
  QuillFuncProc GetEntry() const { return m_entry; }
  // The definition the node was made from; null for a definition.
  const CQuillFunc* GetDefinition() const { return m_definition; }
  // The prototype the arguments conform to: the definition's arguments, or
  // null for a node without a definition.
  const CVarList* GetPrototype() const { return m_definition ? &m_definition->m_args : nullptr; }

 private:
  VarTypeID m_returnType = 0;
  CVarList m_args;
  QuillFuncProc m_entry = nullptr;
  const CQuillFunc* m_definition = nullptr;  // a definition lives until exit
};

// The block's own variables are its items.
class CQuillBlock : public CVarList {
 public:
  CQuillBlock() = default;
  ~CQuillBlock() override = default;
  VORN_SMALL_POOL_OPERATORS

  // Appends a call of the named function to the statements and gives its
  // node, whose arguments the builder then sets.
  bool AddFuncCall(const char* name, CQuillFunc** ppCall);
  // The first hit of: this block's variables, the blocks that ran it (and
  // their programs' globals), this block's program's globals.
  bool FindVar(const char* name, CVar** ppVar) const;
  void SetProgram(CQuillProgram* program) { m_program = program; }
  CQuillProgram* GetProgram() const { return m_program; }
  void SetParent(CQuillBlock* parent) { m_parentBlock = parent; }
  CQuillBlock* GetParent() const { return m_parentBlock; }
  CVarList& GetStatements() { return m_statements; }
  const CVarList& GetStatements() const { return m_statements; }
  // Clears the target, copies variables, statements and the parent link
  // (not the program link); false only for a null target.
  bool CopyTo(CQuillBlock* target) const;
  void Clear();

 private:
  CVarList m_statements;
  CQuillProgram* m_program = nullptr;
  CQuillBlock* m_parentBlock = nullptr;
};

class CQuillProgram {
 public:
  CQuillProgram() = default;
  virtual ~CQuillProgram();
  CQuillProgram(const CQuillProgram&) = delete;
  CQuillProgram& operator=(const CQuillProgram&) = delete;

  // False without a message when absent.
  bool GetBlock(const char* name, CQuillBlock** ppBlock) const;
  // A new block owned by the program; a name in use fails.
  bool CreateBlock(const char* name, CQuillBlock** ppBlock);
  bool GetOrCreateBlock(const char* name, CQuillBlock** ppBlock);
  CVarList* GetGlobals() { return &m_globals; }
  const CVarList* GetGlobals() const { return &m_globals; }
  CVarList* GetBlockList() { return &m_blocks; }
  const CVarList* GetBlockList() const { return &m_blocks; }
  // Unit names searched, in order, for a function named without its unit.
  CVarList* GetUnits() { return &m_units; }
  const CVarList* GetUnits() const { return &m_units; }
  void Clear(bool units);

 private:
  CVarList m_units;
  CVarList m_globals;
  CVarList m_blocks;
};

VORN_VARTYPEOF(CQuillProgram, VarID_QuillProgram);
VORN_VARTYPEOF(CQuillBlock, VarID_QuillBlock);
VORN_VARTYPEOF(CQuillFunc, VarID_QuillFunc);
VORN_VARTYPEOF(CQuillToken, VarID_QuillToken);

// Registers types 40, 41, 42 and 44 with the variable factory (idempotent).
bool RegisterQuillTypes();

}  // namespace vorn
