#include "dsp/pi/ParamProcSimple.h"

#include <cmath>

namespace vad
{
namespace pi
{

void ParamProcSimple::handle_msg (const piapi::ProcInfo& proc) noexcept
{
    _req_jump = _req_jump_pending;
    _req_clear = _req_clear_pending;
    _req_jump_pending = false;
    _req_clear_pending = false;

    // Timestamps are not looked at: every event applies at the start of the block.
    for (int k = 0; k < proc.nbr_evt; ++k)
    {
        const piapi::EventTs& evt = *proc.evt_arr [k];
        if (evt.type == piapi::EventType_RESET)
        {
            _req_jump = _req_jump || evt.evt.reset.jump;
            _req_clear = _req_clear || evt.evt.reset.clear;
        }
        else if (evt.type == piapi::EventType_PARAM)
        {
            // An index outside the parameters or a value that is not finite is skipped: the
            // first would write past the states, the second would stay in a ramp for good.
            const int index = evt.evt.param.index;
            const float val = evt.evt.param.val;
            if (index >= 0 && index < _state_set_ptr->get_nbr_param () && std::isfinite (val))
            {
                _state_set_ptr->set_val (index, double (val));
            }
        }
    }

    if (_req_jump)
    {
        _state_set_ptr->jump_all ();
    }
}

} // namespace pi
} // namespace vad
