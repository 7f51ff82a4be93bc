/*
 * Holds the shared parts of running outside programs: the default context, the shortcut that keeps
 * only a finished run's output, the removal of credentials from tool text, and the hash that lets
 * contexts serve as keys.
 */
#include "Integrations/CommandRunning.h"

namespace kelvarin {

const CommandContext& CommandContext::inherited() {
    // Built on the first call, and the reference stays valid until the program exits.
    static const CommandContext context;
    return context;
}

std::optional<CommandOutput> CommandRunning::output(const std::string& executable,
                                                    const std::vector<std::string>& arguments,
                                                    Duration timeout) {
    return execute(executable, arguments, CommandContext::inherited(), timeout).output();
}

std::string withoutURLCredentials(std::string_view text) {
    // scheme "://" userinfo "@": the userinfo goes, whatever the scheme.
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t marker = text.find("://", at);
        if (marker == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        const std::size_t authority = marker + 3;
        out.append(text.substr(at, authority - at));
        std::size_t end = authority;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               text[end] != ' ' && text[end] != '\n' && text[end] != '\t' && text[end] != '"' &&
               text[end] != '\'')
            ++end;
        const std::string_view host = text.substr(authority, end - authority);
        const std::size_t userEnd = host.rfind('@');
        out.append(userEnd == std::string_view::npos ? host : host.substr(userEnd + 1));
        // The character that ended the host is copied by the next round, along with the text up to
        // the next marker.
        at = end;
    }
    return out;
}

} // namespace kelvarin

namespace {

void combine(std::size_t& seed, std::size_t value) {
    // The shifts make the result depend on order, so swapping a name with its value changes the
    // seed.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t
std::hash<kelvarin::CommandContext>::operator()(const kelvarin::CommandContext& context) const noexcept {
    std::size_t seed = 0;
    // Mixing in presence tells an absent environment from an empty one, which equality also keeps
    // apart. The work folder stays out, since equal contexts must hash alike.
    combine(seed, context.environment.has_value());
    if (context.environment) {
        for (const auto& [name, value] : *context.environment) {
            combine(seed, std::hash<std::string>{}(name));
            combine(seed, std::hash<std::string>{}(value));
        }
    }
    combine(seed, context.currentDirectory.has_value());
    if (context.currentDirectory) {
        combine(seed, std::filesystem::hash_value(*context.currentDirectory));
    }
    return seed;
}
