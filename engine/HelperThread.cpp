#include "engine/HelperThread.h"

#include <pthread.h>
#include <sched.h>

namespace segmora {

void ActAsHelperThread() {
    // The batch policy is the normal one without the pre-emption on wake-up;
    // any process may choose it for its own threads.
    sched_param param{};
    param.sched_priority = 0;
    (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
}

} // namespace segmora
