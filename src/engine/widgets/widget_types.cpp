/*
 * Registers the component types on the first call and does nothing on later ones.
 */
#include "engine/widgets/widget_types.h"

#include "engine/audio/audio_source.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/animator.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_trigger.h"
#include "engine/widgets/image.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/toggle.h"

namespace engine {

void RegisterWidgetTypes() {
  // The initialiser of a static local runs once, even when several threads call at the same time,
  // and the others wait until it is done. A new widget type needs its own line in this list to be
  // registered by this call.
  static const bool done = [] {
    using reflect::Register;
    Register<RectTransform>();
    Register<Canvas>();
    Register<CanvasGroup>();
    Register<RectMask2D>();
    Register<Image>();
    Register<RaycastTarget>();
    Register<Text>();
    Register<RichText>();
    Register<Button>();
    Register<Toggle>();
    Register<ToggleGroup>();
    Register<Slider>();
    Register<ScrollRect>();
    Register<Animator>();
    Register<EventTrigger>();
    Register<AudioSource>();
    return true;
  }();
  (void)done;
}

}  // namespace engine
