-- Without a sound card (ALSA pointed at a card that is not there) the
-- engine says so in one line of its own; the sound library's lines about
-- it stay off standard error, and the sound system still starts.
local T = require "KivoScriptTest"

local code, out, err = T.runIn(nil, "--no-gl %s", "KIVOFmodStudio.init() print('started')",
	"env SDL_AUDIODRIVER=alsa ALSA_CARD=99 AUDIODEV=")
T.expectEqual(code, 0, "exit status")
T.expectEqual(out, "started\n", "output")
T.expectMatch(err, "^AudioSystem: no sound device %([^\n]+%); sounds are mixed without one as the clock moves\n$",
	"one line of the engine's on standard error")
