// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FakeUiServices.h"
#include "MemoryViews.h"

// Holds the UI services in a base of their own, so that they are built
// before the MemoryForm that refers to them.
template <class Ui> struct UiHolder {
    Ui ui;
};

// A MemoryForm around its own scripted UI services: FakeUiServices, or a
// subclass of it that records more.
template <class Ui = FakeUiServices> struct FakeForm : UiHolder<Ui>, MemoryForm {
    FakeForm() : MemoryForm(this->ui) {}
};
