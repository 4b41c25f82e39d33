#pragma once
// A compiled hero skill by name only, for records that hold skills without
// reading them (a seat's unlocked skills, a story battle's granted ones).
#include <memory>

class CompiledSkill;
using SkillHandle = std::shared_ptr<const CompiledSkill>;
