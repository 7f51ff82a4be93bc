/*
 * Turns a rule's command text into an argument vector, putting the object's id where a placeholder
 * word stands. The overload that takes a kind checks it first and then hands over to the plain
 * one. Command and object have to agree: a placeholder without an object and an object without a
 * placeholder are both errors.
 */
#include "Rules/ToolCommand.h"

namespace kelvarin::ToolCommand {

namespace {

// The minimum of three leaves a bare "<>" as an ordinary word.
bool isPlaceholder(std::string_view word) {
    return word.size() >= 3 && word.front() == '<' && word.back() == '>';
}

} // namespace

std::expected<std::vector<std::string>, ToolCommandError>
arguments(std::string_view command, const std::optional<ToolObjectID>& object) {
    using Error = ToolCommandError::Kind;
    std::vector<std::string> words;
    bool placed = false;
    std::size_t start = 0;
    while (start < command.size()) {
        auto end = command.find(' ', start);
        if (end == std::string_view::npos) {
            end = command.size();
        }
        const auto word = command.substr(start, end - start);
        start = end + 1;
        // Repeated, leading or trailing spaces give empty words, which must not become empty
        // arguments.
        if (word.empty()) {
            continue;
        }
        if (isPlaceholder(word)) {
            if (!object) {
                return std::unexpected(ToolCommandError{Error::missingObject});
            }
            // The id goes in as one argument and is not split again.
            words.push_back(object->value());
            placed = true;
        } else {
            words.emplace_back(word);
        }
    }
    if (words.empty()) {
        return std::unexpected(ToolCommandError{Error::emptyCommand});
    }
    // Without this check the command would run without naming the object the caller passed.
    if (object && !placed) {
        return std::unexpected(ToolCommandError{Error::unexpectedObject});
    }
    return words;
}

std::expected<std::vector<std::string>, ToolCommandError>
arguments(std::string_view command, ToolObjectKind expected, const std::optional<ToolObjectID>& object) {
    if (object && object->kind() != expected) {
        return std::unexpected(ToolCommandError{ToolCommandError::Kind::wrongObjectKind});
    }
    return arguments(command, object);
}

} // namespace kelvarin::ToolCommand
