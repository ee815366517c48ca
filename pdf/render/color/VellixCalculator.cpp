// The PostScript calculator function (type 4). The program is read once into numbers, operators and
// procedures; every evaluation starts from an empty stack holding only the inputs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/color/VellixFunctions.h"

namespace {

enum class Op {
  Add,
  Sub,
  Mul,
  Div,
  Idiv,
  Mod,
  Neg,
  Abs,
  Sqrt,
  Ln,
  Log,
  Ceiling,
  Floor,
  Round,
  Truncate,
  Cvi,
  Cvr,
  Sin,
  Cos,
  Atan,
  Exp,
  Eq,
  Ne,
  Gt,
  Ge,
  Lt,
  Le,
  And,
  Or,
  Xor,
  Not,
  Bitshift,
  True,
  False,
  If,
  IfElse,
  Pop,
  Exch,
  Dup,
  Copy,
  Index,
  Roll,
};

struct OpName {
  const char* name;
  Op op;
};

constexpr OpName kOperators[] = {
    {"add", Op::Add},
    {"sub", Op::Sub},
    {"mul", Op::Mul},
    {"div", Op::Div},
    {"idiv", Op::Idiv},
    {"mod", Op::Mod},
    {"neg", Op::Neg},
    {"abs", Op::Abs},
    {"sqrt", Op::Sqrt},
    {"ln", Op::Ln},
    {"log", Op::Log},
    {"ceiling", Op::Ceiling},
    {"floor", Op::Floor},
    {"round", Op::Round},
    {"truncate", Op::Truncate},
    {"cvi", Op::Cvi},
    {"cvr", Op::Cvr},
    {"sin", Op::Sin},
    {"cos", Op::Cos},
    {"atan", Op::Atan},
    {"exp", Op::Exp},
    {"eq", Op::Eq},
    {"ne", Op::Ne},
    {"gt", Op::Gt},
    {"ge", Op::Ge},
    {"lt", Op::Lt},
    {"le", Op::Le},
    {"and", Op::And},
    {"or", Op::Or},
    {"xor", Op::Xor},
    {"not", Op::Not},
    {"bitshift", Op::Bitshift},
    {"true", Op::True},
    {"false", Op::False},
    {"if", Op::If},
    {"ifelse", Op::IfElse},
    {"pop", Op::Pop},
    {"exch", Op::Exch},
    {"dup", Op::Dup},
    {"copy", Op::Copy},
    {"index", Op::Index},
    {"roll", Op::Roll},
};

bool IsWhite(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// A value on the stack; comparisons and true/false make booleans, which "not", "and", "or" and
// "xor" treat logically.
struct Value {
  double number = 0;
  bool boolean = false;
};

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

double Finite(double v) {
  if (std::isnan(v)) throw EPDFFunctionError("Invalid floating point operation");
  if (!std::isfinite(v)) throw EPDFFunctionError("Floating point overflow");
  return v;
}

int64_t ToInteger(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
    throw EPDFFunctionError("Invalid floating point operation");
  return static_cast<int64_t>(r);
}

}  // namespace

struct TPDFType4Function::Program {
  struct Item {
    enum Kind { Number, Operator, Procedure } kind = Number;
    double number = 0;
    Op op = Op::Add;
    std::vector<Item> body;  // a procedure's items
  };
  std::vector<Item> items;
  bool valid = true;

  // ---- reading ----

  static std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
      if (IsWhite(text[i])) {
        ++i;
      } else if (text[i] == '{' || text[i] == '}') {
        tokens.push_back(text.substr(i, 1));
        ++i;
      } else {
        size_t j = i;
        while (j < text.size() && !IsWhite(text[j]) && text[j] != '{' && text[j] != '}') ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
      }
    }
    return tokens;
  }

  // Reads items up to the "}" that closes the current procedure (or the end of the tokens).
  void Read(const std::vector<std::string_view>& tokens, size_t& at, std::vector<Item>& into, int depth) {
    while (at < tokens.size()) {
      const std::string_view token = tokens[at++];
      if (token == "}") {
        if (depth > 0) return;
        continue;  // a stray brace at the top
      }
      Item item;
      if (token == "{") {
        if (depth + 1 > kMaxNesting) {
          valid = false;
          return;
        }
        item.kind = Item::Procedure;
        Read(tokens, at, item.body, depth + 1);
        if (!valid) return;
      } else if (token[0] >= 'a' && token[0] <= 'z') {
        bool known = false;
        for (const OpName& entry : kOperators)
          if (token == entry.name) {
            item.kind = Item::Operator;
            item.op = entry.op;
            known = true;
            break;
          }
        if (!known) continue;  // an unknown operator is ignored
      } else {
        item.kind = Item::Number;
        item.number = PDFStrToFloat(token);
      }
      into.push_back(std::move(item));
    }
  }

  explicit Program(std::string_view text) {
    // The program's outer braces: the first "{" (after any white space) and everything from the last
    // "}" on are not part of it.
    size_t start = 0;
    while (start < text.size() && IsWhite(text[start])) ++start;
    if (start < text.size() && text[start] == '{') ++start;
    text = text.substr(start);
    const size_t close = text.rfind('}');
    if (close != std::string_view::npos) text = text.substr(0, close);
    if (text.size() > kMaxProgramBytes) {
      valid = false;
      return;
    }
    const std::vector<std::string_view> tokens = Tokens(text);
    size_t at = 0;
    Read(tokens, at, items, 0);
  }

  // ---- running ----

  std::vector<Value> stack;

  void Push(double number, bool boolean = false) {
    if (stack.size() >= kMaxStack) throw EPDFFunctionError("Stack overflow");
    stack.push_back(Value{number, boolean});
  }
  Value PopValue() {
    if (stack.empty()) return Value{};
    const Value v = stack.back();
    stack.pop_back();
    return v;
  }
  double Pop() { return PopValue().number; }
  int64_t PopInteger() { return ToInteger(Pop()); }
  // The count operand of copy and roll (at most the values below it) or the place of index (one of
  // the values below it).
  size_t PopCount(bool place) {
    const int64_t n = PopInteger();
    const uint64_t limit = place ? stack.size() : stack.size() + 1;
    if (n < 0 || static_cast<uint64_t>(n) >= limit) throw EPDFFunctionError("Range check error");
    return static_cast<size_t>(n);
  }

  void Run(const std::vector<Item>& body) {
    std::vector<const Item*> pending;
    for (const Item& item : body) {
      switch (item.kind) {
        case Item::Number:
          Push(item.number);
          break;
        case Item::Procedure:
          pending.push_back(&item);
          break;
        case Item::Operator:
          if (item.op == Op::If || item.op == Op::IfElse) {
            const int64_t condition = PopInteger();
            const Item* chosen = nullptr;
            if (item.op == Op::If) {
              if (condition == 1 && !pending.empty()) chosen = pending[0];
            } else if (pending.size() >= 2) {
              chosen = condition == 1 ? pending[0] : pending[1];
            }
            pending.clear();
            if (chosen) Run(chosen->body);
          } else {
            Execute(item.op);
          }
          break;
      }
    }
  }

  void Compare(Op op) {
    const double b = Pop(), a = Pop();
    bool r = false;
    switch (op) {
      case Op::Eq:
        r = a == b;
        break;
      case Op::Ne:
        r = a != b;
        break;
      case Op::Gt:
        r = a > b;
        break;
      case Op::Ge:
        r = a >= b;
        break;
      case Op::Lt:
        r = a < b;
        break;
      default:
        r = a <= b;
        break;
    }
    Push(r ? 1.0 : 0.0, true);
  }

  void Logic(Op op) {
    const Value b = PopValue(), a = PopValue();
    if (a.boolean && b.boolean) {
      const bool x = a.number != 0, y = b.number != 0;
      const bool r = op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
      Push(r ? 1.0 : 0.0, true);
      return;
    }
    const int64_t x = ToInteger(a.number), y = ToInteger(b.number);
    const int64_t r = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
    Push(static_cast<double>(r));
  }

  void Execute(Op op) {
    switch (op) {
      case Op::Add: {
        const double b = Pop(), a = Pop();
        Push(Finite(a + b));
        break;
      }
      case Op::Sub: {
        const double b = Pop(), a = Pop();
        Push(Finite(a - b));
        break;
      }
      case Op::Mul: {
        const double b = Pop(), a = Pop();
        Push(Finite(a * b));
        break;
      }
      case Op::Div: {
        const double b = Pop(), a = Pop();
        if (b == 0) throw EPDFFunctionError("Floating point division by zero");
        Push(Finite(a / b));
        break;
      }
      case Op::Idiv:
      case Op::Mod: {
        const int64_t b = PopInteger(), a = PopInteger();
        if (b == 0) throw EPDFFunctionError("Division by zero");
        Push(static_cast<double>(op == Op::Idiv ? a / b : a % b));
        break;
      }
      case Op::Neg:
        Push(-Pop());
        break;
      case Op::Abs:
        Push(std::fabs(Pop()));
        break;
      case Op::Sqrt: {
        const double a = Pop();
        if (a < 0) throw EPDFFunctionError("Invalid floating point operation");
        Push(std::sqrt(a));
        break;
      }
      case Op::Ln:
      case Op::Log: {
        const double a = Pop();
        if (!(a > 0)) throw EPDFFunctionError("Invalid floating point operation");
        Push(op == Op::Ln ? std::log(a) : std::log10(a));
        break;
      }
      case Op::Ceiling:
        Push(std::ceil(Pop()));
        break;
      case Op::Floor:
        Push(std::floor(Pop()));
        break;
      // PostScript's round takes the greater of two equally near integers; cvi drops the fraction.
      case Op::Round:
        Push(std::floor(Pop() + 0.5));
        break;
      case Op::Truncate:
        Push(std::trunc(Pop()));
        break;
      case Op::Cvi:
        Push(static_cast<double>(ToInteger(std::trunc(Pop()))));
        break;
      case Op::Cvr:
        Push(Pop());
        break;
      case Op::Sin:
        Push(std::sin(Pop() / kDegrees));
        break;
      case Op::Cos:
        Push(std::cos(Pop() / kDegrees));
        break;
      case Op::Atan: {
        const double den = Pop(), num = Pop();
        double angle = std::atan2(num, den) * kDegrees;
        // A tiny negative angle rounds up to 360 here; other PostScript interpreters give that 360
        // too, and programs that divide the angle by 360 rely on it. Adding 0 turns -0 into 0.
        if (angle < 0) angle += 360;
        Push(angle + 0.0);
        break;
      }
      case Op::Exp: {
        const double exponent = Pop(), base = Pop();
        Push(PDFPower(base, exponent));
        break;
      }
      case Op::Eq:
      case Op::Ne:
      case Op::Gt:
      case Op::Ge:
      case Op::Lt:
      case Op::Le:
        Compare(op);
        break;
      case Op::And:
      case Op::Or:
      case Op::Xor:
        Logic(op);
        break;
      case Op::Not: {
        const Value a = PopValue();
        if (a.boolean)
          Push(a.number != 0 ? 0.0 : 1.0, true);
        else
          Push(static_cast<double>(~ToInteger(a.number)));
        break;
      }
      case Op::Bitshift: {
        const int64_t shift = PopInteger();
        const uint32_t value = static_cast<uint32_t>(PopInteger());
        const unsigned places = static_cast<unsigned>((shift < 0 ? -shift : shift) % 32);
        const uint32_t r = shift >= 0 ? value << places : value >> places;
        Push(static_cast<double>(static_cast<int32_t>(r)));
        break;
      }
      case Op::True:
        Push(1.0, true);
        break;
      case Op::False:
        Push(0.0, true);
        break;
      case Op::Pop:
        PopValue();
        break;
      case Op::Exch: {
        const Value b = PopValue(), a = PopValue();
        stack.push_back(b);
        stack.push_back(a);
        break;
      }
      case Op::Dup: {
        const Value a = PopValue();
        stack.push_back(a);
        Push(a.number, a.boolean);
        break;
      }
      case Op::Copy: {
        const size_t n = PopCount(false);
        if (stack.size() + n > kMaxStack) throw EPDFFunctionError("Stack overflow");
        const std::vector<Value> top(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end());
        stack.insert(stack.end(), top.begin(), top.end());
        break;
      }
      case Op::Index: {
        const size_t n = PopCount(true);
        const Value v = stack[stack.size() - 1 - n];
        Push(v.number, v.boolean);
        break;
      }
      case Op::Roll: {
        const int64_t j = PopInteger();
        const size_t n = PopCount(false);
        if (n == 0) break;
        // Rolling by j places is rolling by j modulo n places.
        const int64_t steps = ((j % static_cast<int64_t>(n)) + static_cast<int64_t>(n)) % static_cast<int64_t>(n);
        auto first = stack.end() - static_cast<std::ptrdiff_t>(n);
        std::rotate(first, stack.end() - steps, stack.end());
        break;
      }
      default:
        break;
    }
  }
};

TPDFType4Function::TPDFType4Function(TPDFObject* object)
    : TPDFFunction(object), program_(std::make_unique<Program>(data_)) {}

TPDFType4Function::~TPDFType4Function() = default;

bool TPDFType4Function::IsUsable() const { return program_->valid; }

void TPDFType4Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  Program& program = *program_;
  program.stack.clear();
  const int m = InputCount();
  // Inputs are clipped to the Domain and results to the Range, as the function's description asks.
  for (int i = 0; i < m; ++i) {
    const size_t k = static_cast<size_t>(i);
    program.Push(PDFClip(k < inputs.size() ? inputs[k] : 0.0, Domain[2 * k], Domain[2 * k + 1]));
  }
  program.Run(program.items);
  const int n = OutputCount();
  outputs.assign(static_cast<size_t>(n), 0.0);
  for (int k = n - 1; k >= 0; --k) {
    const size_t i = static_cast<size_t>(k);
    outputs[i] = PDFClip(program.Pop(), Range[2 * i], Range[2 * i + 1]);
  }
  program.stack.clear();
}
