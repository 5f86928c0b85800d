#pragma once
// One reading of a program's command line for korvel-update and both windows: a table of the
// options a program takes, each with the name it is given by, whether it takes a value, and
// what it sets. "--name=value" and "--name value" are the same; an empty value, a value given
// to an option that takes none, and an option not in the table are refused in words, so that
// a mistyped option never lets the program go on as if it had not been given.
//
// Adding an option is one entry in the program's table:
//     {"--journal", nullptr, kTakesValue, [](SOptions& o, const std::string& v) { o.journal = v;
//     }},

#include <string>
#include <vector>

inline constexpr bool kTakesValue = true;
inline constexpr bool kFlag = false;

template <typename TOptions>
struct SCommandOption {
    const char* name;        // "--report"
    const char* shortName;   // "-r", or nullptr
    bool takesValue;
    void (*apply)(TOptions& options, const std::string& value);   // value empty for a flag
};

// Where an argument stands in the table, and the value it came with ("--name=value").
struct SOptionMatch {
    int index = -1;   // -1: no option of the table
    bool inlineValue = false;
    std::string value;
};

// The entry `arg` names among `names` (each entry's name and short name); shared by every table.
SOptionMatch MatchOption(const std::vector<std::pair<const char*, const char*>>& names,
                         const std::string& arg);

// The words for a refused argument: "unknown argument \"--frobnicate\"", "--report needs a
// value", "--help takes no value".
std::string UnknownArgumentText(const std::string& arg);
std::string NeedsValueText(const std::string& name);
std::string TakesNoValueText(const std::string& name);

// Applies `args` to `options` in their order. False with the first refusal's words in `error`;
// `options` may then hold what came before it.
template <typename TOptions>
bool ParseCommandLine(const std::vector<SCommandOption<TOptions>>& table,
                      const std::vector<std::string>& args, TOptions* options, std::string* error)
{
    std::vector<std::pair<const char*, const char*>> names;
    for (const SCommandOption<TOptions>& option : table)
        names.emplace_back(option.name, option.shortName);
    for (std::size_t i = 0; i < args.size(); ++i) {
        SOptionMatch match = MatchOption(names, args[i]);
        if (match.index < 0) {
            *error = UnknownArgumentText(args[i]);
            return false;
        }
        const SCommandOption<TOptions>& option = table[std::size_t(match.index)];
        if (!option.takesValue && match.inlineValue) {
            *error = TakesNoValueText(option.name);
            return false;
        }
        if (option.takesValue && !match.inlineValue) {
            if (i + 1 >= args.size()) {
                *error = NeedsValueText(option.name);
                return false;
            }
            match.value = args[++i];
        }
        if (option.takesValue && match.value.empty()) {
            *error = NeedsValueText(option.name);
            return false;
        }
        option.apply(*options, match.value);
    }
    return true;
}
