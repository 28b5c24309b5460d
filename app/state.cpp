/*
 * Keeps the single State, made on first use; resetState move-assigns a fresh one, dropping the
 * controller.
 */
#include "app/state.h"

#include "lab/lab.h"

namespace ombrel {

State::State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;
State::~State() = default;

State& state()
{
    static State instance;
    return instance;
}

void resetState() { state() = State{}; }

} // namespace ombrel
