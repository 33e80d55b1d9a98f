#include "arguments.h"

#include "option_table.h"
#include "suggestion.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string with_suggestion(std::string message, const std::string& word, const std::vector<std::string>& known,
                            const char* prefix) {
  std::string nearest = nearest_word(word, known);
  if (!nearest.empty()) message += "; did you mean " + std::string(prefix) + nearest + "?";
  return message;
}

// Options that fit the subcommand (bits), or the stand-alone ones when bits is 0.
bool fits(const OptionSpec& option, unsigned bits) {
  return bits ? (option.commands & bits) != 0 : option.commands == 0 || option.short_name == 'h';
}

std::string commands_of(const OptionSpec& option) {
  std::string names;
  for (const CommandSpec& c : all_commands())
    if (option.commands & c.bit) names += (names.empty() ? "zep " : ", zep ") + std::string(c.name);
  return names.empty() ? "zep alone" : names;
}

class Parser {
 public:
  Parser(int argc, char** argv, Arguments& out, std::string& error)
      : args_(argv + 1, argv + argc), out_(out), error_(error) {}

  bool run() {
    if (args_.empty()) return true;
    if (!starts_with(args_[0], "-") || args_[0] == "-") {
      if (!take_command(args_[0])) return false;
      next_ = 1;
    }
    while (next_ < args_.size()) {
      const std::string& a = args_[next_++];
      bool parsed = options_done_ || a.size() < 2 || a[0] != '-' ? add_operand(a)
                    : a == "--"                                  ? (options_done_ = true)
                    : a[1] == '-'                                ? long_option(a)
                                                                 : short_options(a);
      if (!parsed) return false;
    }
    return true;
  }

 private:
  bool take_command(const std::string& name) {
    if (name == "help") {
      out_.standalone = Standalone::HELP;
      return true;
    }
    const CommandSpec* command = find_command(name);
    if (!command) {
      std::vector<std::string> names = {"help"};
      for (const CommandSpec& c : all_commands()) names.push_back(c.name);
      error_ = with_suggestion("unknown command " + name, name, names, "");
      return false;
    }
    out_.command = name;
    bits_ = command->bit;
    return true;
  }

  bool add_operand(const std::string& text) {
    // "zep help create" and "zep --help create": the help of that command.
    if ((out_.standalone == Standalone::HELP || out_.help) && out_.command.empty()) {
      if (!take_command(text)) return false;
      out_.standalone = Standalone::NONE;
      out_.help = true;
      return true;
    }
    if (out_.command.empty()) return fail("the command comes first: zep COMMAND [options] ...");
    out_.operands.push_back({text, out_.base_dir});
    return true;
  }

  bool long_option(const std::string& a) {
    size_t equals = a.find('=');
    std::string name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = nullptr;
    for (const OptionSpec& o : all_options())
      if (o.long_name && name == o.long_name) option = &o;
    if (!option) {
      std::vector<std::string> known;
      for (const OptionSpec& o : all_options())
        if (o.long_name && fits(o, bits_)) known.push_back(o.long_name);
      return fail(with_suggestion("unknown option --" + name, name, known, "--"));
    }
    if (!check_fits(*option, "--" + name)) return false;
    if (equals != std::string::npos) {
      // A password on the command line would show in every process list.
      if (name == "password")
        return fail("passwords are not taken from the command line; use --password, --password-file or --password-env");
      if (!option->value_name) return fail("option --" + name + " takes no value");
      return apply(*option, a.substr(equals + 1));
    }
    if (!option->value_name) return apply(*option, "");
    if (next_ >= args_.size()) return fail("option --" + name + " needs a value (" + option->value_name + ")");
    return apply(*option, args_[next_++]);
  }

  // "-yq", "-m5", "-Cdir": flags combined, the last may take the rest as its value.
  bool short_options(const std::string& a) {
    for (size_t at = 1; at < a.size(); at++) {
      const OptionSpec* option = nullptr;
      for (const OptionSpec& o : all_options())
        if (o.short_name == a[at]) option = &o;
      std::string label = std::string("-") + a[at];
      if (!option) return fail("unknown option " + label + (a.size() > 2 ? " in " + a : ""));
      if (!check_fits(*option, label)) return false;
      if (!option->value_name) {
        if (!apply(*option, "")) return false;
        continue;
      }
      if (at + 1 < a.size()) return apply(*option, a.substr(at + 1));
      if (next_ >= args_.size()) return fail("option " + label + " needs a value (" + option->value_name + ")");
      return apply(*option, args_[next_++]);
    }
    return true;
  }

  bool check_fits(const OptionSpec& option, const std::string& label) {
    if (fits(option, bits_)) return true;
    if (bits_ == 0) return fail("option " + label + " comes after the command it is for (" + commands_of(option) + ")");
    return fail("option " + label + " does not apply to zep " + out_.command + " (it is for " + commands_of(option) +
                ")");
  }

  bool apply(const OptionSpec& option, const std::string& value) { return option.apply(out_, value, error_); }

  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  std::vector<std::string> args_;
  Arguments& out_;
  std::string& error_;
  size_t next_ = 0;
  unsigned bits_ = 0;  // the subcommand's bit; 0 before one is named
  bool options_done_ = false;
};

}  // namespace

bool parse_arguments(int argc, char** argv, Arguments& out, std::string& error) {
  if (!Parser(argc, argv, out, error).run()) return false;
  if (out.help && out.command.empty() && out.standalone == Standalone::NONE) out.standalone = Standalone::HELP;
  return true;
}
