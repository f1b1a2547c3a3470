#pragma once

#include "gui/app.h"
#include "support/fake_dialogs.h"

#include <QString>

#include <memory>

namespace orvane::testing {

// One page inside a whole window whose dialogs follow a script, the page
// raised as the user would see it.
template <typename PageType>
struct PageFixture {
    FakeDialogs* dialogs;
    std::unique_ptr<App> app;
    PageType* page;

    explicit PageFixture(const QString& page_name)
    {
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        app = std::make_unique<App>(std::move(fake));
        page = static_cast<PageType*>(app->framedict().at(page_name));
        app->show_frame(page_name);
    }
};

}  // namespace orvane::testing
