-- Drives headless Ardour (ardour7-lua, dummy backend) with Quelvane on a track.
-- Usage: ardour7-lua ardour_session.lua <create|reopen> <vst3|lv2> <session dir> <parameters.txt> <LV2 URI>
--   create: new session, one stereo track, Quelvane inserted; lists the parameters, records the
--           dummy backend's pink noise for 1.5 s, bounces it through the plug-in at default settings,
--           then chooses the "Water Bowl" program in Ardour's preset menu, sets mix 0.8 and decay 7 s
--           on top of it, bounces again, saves.
--   reopen: loads that session, reads the values back, bounces again, saves a "reopened" snapshot.
-- Lines starting "value ", "take " or "bounce " are read by the calling shell test.

local phase, format, dir, parameter_file, uri = arg[1], arg[2], arg[3], arg[4], arg[5]
local name = "quelvane"
local rate = 48000

local function check (condition, message)
	if not condition then error ("FAIL: " .. message, 0) end
	print ("ok: " .. message)
end

local function expected_names ()
	local names = {}
	for line in io.lines (parameter_file) do
		if line:sub (1, 1) ~= "#" then
			local id, label = line:match ("^([^|]+)|(.+)$")
			names[#names + 1] = { id = id, name = label }
		end
	end
	return names
end

-- Both formats' parameters are ordinary plug-in parameters in Ardour, found by name: VST3's at its
-- normalised 0..1, LV2's (control ports) in the plug-in's own units.
-- Ardour numbers parameters among the control ports (an LV2 lists its audio ports too), while its
-- descriptors take the port number. LV2's designated Free Wheeling and Enabled ports are the
-- host's, not the plug-in's parameters.
local function controls (plug)
	local list = {}
	local which = 0
	for port = 0, plug:parameter_count () - 1 do
		if plug:parameter_is_control (port) then
			local _, pd = plug:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
			local label = pd[2].label
			if plug:parameter_is_input (port) and not (format == "lv2" and (label == "Free Wheeling" or label == "Enabled")) then
				list[#list + 1] = { which = which, label = label }
			end
			which = which + 1
		end
	end
	return list
end

local function parameter_index (plug)
	local index = {}
	for _, c in ipairs (controls (plug)) do index[c.label] = c.which end
	return index
end

-- Reads a parameter the way Ardour reports it.
local function read (proc, plug, label)
	return ARDOUR.LuaAPI.get_processor_param (proc, parameter_index (plug)[label], true)
end

local function write (proc, plug, label, value)
	check (ARDOUR.LuaAPI.set_processor_param (proc, parameter_index (plug)[label], value), "Ardour set " .. label)
end

-- The JUCE VST3 maps decay 0.2..12 s with mid-travel at 3 s; Ardour works in 0..1 for VST3.
local function decay_normalised (seconds)
	local skew = math.log (0.5) / math.log ((3 - 0.2) / (12 - 0.2))
	return ((seconds - 0.2) / (12 - 0.2)) ^ skew
end

local function the_plugin (track)
	local proc = track:nth_plugin (0)
	check (not proc:isnil (), "Quelvane is on the track")
	local plug = proc:to_insert ():plugin (0)
	check (plug:name () == "Quelvane", "the plug-in's name is Quelvane (got " .. plug:name () .. ")")
	return proc, plug
end

local function list_parameters (proc, plug)
	local names = expected_names ()
	local list = controls (plug)
	local count = #list
	print ("Ardour lists " .. count .. " " .. format .. " parameters; past the 99: ")
	for i = #names + 1, count do
		print ("  [" .. (i - 1) .. "] " .. list[i].label)
	end
	for i, expected in ipairs (names) do
		local label = list[i] and list[i].label or "(none)"
		if label ~= expected.name then
			error ("FAIL: parameter " .. (i - 1) .. " is '" .. label .. "', expected '" .. expected.name .. "'", 0)
		end
	end
	print ("ok: the first 99 parameters carry the 99 names in registration order")
	if format == "vst3" then
		check (count == 100, "100 VST3 parameters: the 99 and JUCE's own bypass")
		check (list[100].label == "Bypass", "the 100th is JUCE's Bypass")
	else
		check (count == 99, "99 LV2 parameters")
	end
	-- The values Ardour shows are the plug-in's: Mix 0.35 (in both formats' units), Decay 3 s.
	check (math.abs (read (proc, plug, "Mix") - 0.35) < 1e-4, "Ardour shows Mix at its default 0.35")
	local decay = read (proc, plug, "Decay")
	check (math.abs (decay - (format == "vst3" and 0.5 or 3)) < 1e-3, "Ardour shows Decay at its default 3 s (" .. decay .. ")")
end

local function bounce (track, label)
	-- About 1.5 s of recorded noise, then the tail.
	local region = track:bounce_range (0, 4 * rate, ARDOUR.InterThreadInfo (), track:main_outs (), false, label)
	check (not region:isnil (), "bounced " .. label .. " through the track and the plug-in")
	for c = 0, 1 do -- a stereo track
		print ("bounce " .. label .. " " .. c .. " " .. region:to_audioregion ():source (c):to_filesource ():path ())
	end
end

local function report (proc, plug)
	for _, p in ipairs ({ { "mix", "Mix" }, { "decay", "Decay" }, { "band1Water", "Low Water" }, { "plates", "Plates" } }) do
		print ("value " .. p[1] .. " " .. string.format ("%.6f", read (proc, plug, p[2])))
	end
	local preset = plug:last_preset ()
	print ("value preset " .. (preset.valid and preset.label or "(none)"):gsub (" ", "_"))
end

local function create ()
	local s = create_session (dir, name, rate)
	check (s ~= nil, "created a session in " .. dir)
	local tracks = s:new_audio_track (2, 2, nil, 1, "Plate", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()

	local proc
	if format == "vst3" then
		proc = ARDOUR.LuaAPI.new_plugin (s, "Quelvane", ARDOUR.PluginType.VST3, "")
	else
		proc = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
	end
	check (not proc:isnil (), "Ardour instantiated the " .. format .. " plug-in")
	check (track:add_processor_by_index (proc, 0, nil, true) == 0, "inserted it on a stereo track")
	local plug
	proc, plug = the_plugin (track)
	list_parameters (proc, plug)

	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	s:maybe_enable_record (false)
	s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	sleep (1.5)
	s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (0.5)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	local regions = track:playlist ():region_list ()
	check (regions:size () == 1, "recorded one take of the dummy backend's pink noise")
	for r in regions:iter () do
		print ("take " .. r:to_audioregion ():source (0):to_filesource ():path ())
	end
	regions = nil

	bounce (track, "defaults")

	local preset = plug:preset_by_label ("Water Bowl")
	check (preset and preset.valid, "Ardour lists the factory program 'Water Bowl' as a preset")
	check (plug:load_preset (preset), "Ardour loaded it")
	sleep (0.5) -- let the plug-in's parameter changes reach Ardour
	check (math.abs (read (proc, plug, "Low Water") - 0.85) < 1e-4, "Ardour shows the program's Low Water 0.85")
	check (math.abs (read (proc, plug, "Mix") - 0.38) < 1e-4, "Ardour shows the program's Mix 0.38")
	-- Edits on top of the program: Ardour re-sends a VST3 session's program when it reopens it,
	-- before the saved state; the edits must still come back.
	write (proc, plug, "Mix", 0.8)
	write (proc, plug, "Decay", format == "vst3" and decay_normalised (7) or 7)
	-- Two plates: the LV2 port counts plates, 1 to 4; VST3 has them at 1/3 of 0..1.
	write (proc, plug, "Plates", format == "vst3" and 1 / 3 or 2)
	sleep (0.5)
	report (proc, plug)
	bounce (track, "set")

	check (s:save_state ("", false, false, false, false, false) == 0, "saved the session")
end

local function reopen ()
	local s = load_session (dir, name)
	check (s ~= nil, "reopened the session")
	local track = s:route_by_name ("Plate"):to_track ()
	check (not track:isnil (), "the track is back")
	local proc, plug = the_plugin (track)
	sleep (0.5)
	report (proc, plug)
	bounce (track, "reopened")
	check (s:save_state ("reopened", false, false, false, false, false) == 0, "saved a snapshot of the reopened session")
end

local be = AudioEngine:set_backend ("None (Dummy)", "", "")
be:set_device_name ("Pink Noise")

local ok, err = pcall (phase == "create" and create or reopen)
collectgarbage ()
close_session ()
if not ok then
	print (err)
	os.exit (1)
end
