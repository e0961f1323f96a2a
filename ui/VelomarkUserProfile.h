// The "Session Config" dialog.
#pragma once

namespace VelomarkUserProfile {

class TFormVelomarkUserProfile;  // UNFINISHED: the dialog class arrives with the session dialog

}  // namespace VelomarkUserProfile
