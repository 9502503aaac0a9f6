-- A game that draws one frame of its clear colour: the start-up pair's
-- engine side, as a game that uses no web view, movie or location.
-- KIVO_BENCH_MOVIE=1 has it start a movie, whose layer it loads first;
-- KIVO_BENCH_MAPPED=1 has it say at its end which of the layers' libraries
-- it mapped.
KIVOGfxDevice.setClearColor(0.2, 0.4, 0.6, 1)
if os.getenv("KIVO_BENCH_MOVIE") then KIVOMoviePlayerIOS.init("none.ogv") end
if os.getenv("KIVO_BENCH_MAPPED") then
	function onFinish()
		local maps = io.open("/proc/self/maps"):read("*a")
		local found = {}
		for _, name in ipairs { "libcurl", "libssl", "libgstreamer", "libgtk%-3", "libgeoclue", "kivo%-[a-z]+%.so" } do
			for library in maps:gmatch("[^/\n]*" .. name .. "[^\n]*") do found[library] = true end
		end
		local names = {}
		for library in pairs(found) do names[#names + 1] = library end
		table.sort(names)
		print("mapped: " .. (#names > 0 and table.concat(names, " ") or "none"))
	end
end
