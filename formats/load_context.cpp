#include "formats/load_context.h"

#include <algorithm>

namespace zk {

void ImportReport::note(const std::string& line)
{
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end())
        lines_.push_back(line);
}

LoadQuestions& LoadContext::ask()
{
    static DefaultAnswers defaults;
    return questions ? *questions : defaults;
}

} // namespace zk
