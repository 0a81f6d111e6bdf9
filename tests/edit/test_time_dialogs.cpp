// The dialogs that set the now, from and thru times.
#include "edit/do_pop.h"
#include "store/goto.h"
#include "support/ui_fixture.h"

namespace {

using namespace ui_test;

class TimeDialogs : public UiTest {};

TEST_F(TimeDialogs, TypedTimesSetTheirPositions) {
  struct Case {
    void (*command)();
    uint32_t* position;
    const char* typed;
    uint32_t want;
  };
  const Case cases[] = {
      {edit::do_get_now_time, &store::now_time, "3:2", 2 * 480 + 120},
      {edit::do_set_from_time, &store::from_time, "2", 480},
      {edit::do_set_thru_time, &store::thru_time, "1 1 7", 7},
  };
  for (const Case& c : cases) {
    *c.position = 12345;
    then_text(c.typed);
    then_key(kEnter);
    c.command();
    EXPECT_EQ(*c.position, c.want) << c.typed;
    EXPECT_EQ(ran_dry(), 0);
  }
}

TEST_F(TimeDialogs, CancelAndRefusedTimesKeepThePosition) {
  store::now_time = 960;
  then_text("5");
  then_key(kEsc);
  edit::do_get_now_time();
  EXPECT_EQ(store::now_time, 960u);

  // Measure 0 is refused when the field is left; Escape then cancels.
  then_text("0:1");
  then_key(kEnter);
  then_key(kEsc);
  edit::do_get_now_time();
  EXPECT_EQ(store::now_time, 960u);
}

}  // namespace
