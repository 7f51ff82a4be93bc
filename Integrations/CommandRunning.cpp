#include "Integrations/CommandRunning.h"

namespace kelvarin {

const CommandContext& CommandContext::inherited() {
    static const CommandContext context;
    return context;
}

std::optional<CommandOutput> CommandRunning::output(const std::string& executable,
                                                    const std::vector<std::string>& arguments,
                                                    Duration timeout) {
    return execute(executable, arguments, CommandContext::inherited(), timeout).output();
}

} // namespace kelvarin

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t
std::hash<kelvarin::CommandContext>::operator()(const kelvarin::CommandContext& context) const noexcept {
    std::size_t seed = 0;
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
