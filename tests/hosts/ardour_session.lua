-- Drives headless Ardour (ardour7-lua, dummy backend) with Quelvane on a track.
-- Usage: ardour7-lua ardour_session.lua <create|reopen> <vst3|lv2> <session dir> <parameters.txt> <LV2 URI>
--   create: new session, one stereo track, Quelvane inserted; lists the parameters, records the
--           dummy backend's pink noise for 1.5 s, bounces it through the plug-in at default settings,
--           then selects the "Water Bowl" program, sets mix 0.8 and decay 7 s, bounces again, saves.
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

-- VST3 parameters are ordinary plug-in parameters in Ardour, at VST3's normalised 0..1.
-- JUCE 7 LV2 parameters are LV2 properties: Ardour keeps them as automation controls
-- named "property-<uri>:<id>", in the plug-in's own units.
local function controls_of (proc)
	local controls = {}
	local auto = proc:to_automatable ()
	for p in auto:all_automatable_params ():iter () do
		local c = auto:automation_control (p, false)
		local id = c:name ():match ("^property%-" .. uri:gsub ("%p", "%%%0") .. ":(.+)$")
		if id then controls[id] = c end
	end
	return controls
end

local function vst3_index (plug)
	local index = {}
	for i = 0, plug:parameter_count () - 1 do
		local _, pd = plug:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		index[pd[2].label] = i
	end
	return index
end

-- Reads a parameter the way Ardour reports it.
local function read (proc, plug, id, label)
	if format == "vst3" then
		return ARDOUR.LuaAPI.get_processor_param (proc, vst3_index (plug)[label], true)
	end
	return controls_of (proc)[id]:get_value ()
end

local function write (proc, plug, id, label, value)
	if format == "vst3" then
		check (ARDOUR.LuaAPI.set_processor_param (proc, vst3_index (plug)[label], value), "Ardour set " .. label)
	else
		controls_of (proc)[id]:set_value (value, PBD.GroupControlDisposition.NoGroup)
		print ("ok: Ardour set " .. label)
	end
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
	if format == "vst3" then
		local count = plug:parameter_count ()
		print ("Ardour lists " .. count .. " VST3 parameters; past the 99: ")
		for i = #names, count - 1 do
			local _, pd = plug:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
			print ("  [" .. i .. "] " .. pd[2].label)
		end
		for i, expected in ipairs (names) do
			local _, pd = plug:get_parameter_descriptor (i - 1, ARDOUR.ParameterDescriptor ())
			if pd[2].label ~= expected.name then
				error ("FAIL: VST3 parameter " .. (i - 1) .. " is '" .. pd[2].label .. "', expected '" .. expected.name .. "'", 0)
			end
		end
		print ("ok: the first 99 VST3 parameters carry the 99 names in registration order")
		check (count == 100, "100 VST3 parameters: the 99 and JUCE's own bypass")
		local _, pd = plug:get_parameter_descriptor (99, ARDOUR.ParameterDescriptor ())
		check (pd[2].label == "Bypass", "the 100th is JUCE's Bypass")
		_, pd = plug:get_parameter_descriptor (0, ARDOUR.ParameterDescriptor ())
		check (math.abs (pd[2].normal - 0.35) < 1e-4, "Ardour shows the mix default 0.35")
	else
		local controls = controls_of (proc)
		local n, zero = 0, 0
		for _ in pairs (controls) do n = n + 1 end
		for _, expected in ipairs (names) do
			if not controls[expected.id] then error ("FAIL: no LV2 property for " .. expected.id, 0) end
			if controls[expected.id]:get_value () == 0 then zero = zero + 1 end
		end
		check (n == 99, "Ardour lists " .. n .. " LV2 properties of Quelvane, all 99 IDs present")
		print ("Ardour plug-in ports (not parameters): " .. plug:parameter_count ())
		print ("note: Ardour shows " .. zero .. " of 99 LV2 properties as 0; mix shows "
			.. controls.mix:get_value () .. " though its default (" .. controls.mix:normal () .. ") is 0.35")
	end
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
	for _, p in ipairs ({ { "mix", "Mix" }, { "decay", "Decay" }, { "band1Water", "Low Water" } }) do
		print ("value " .. p[1] .. " " .. string.format ("%.6f", read (proc, plug, p[1], p[2])))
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
	if format == "vst3" then
		-- Ardour 7.3 re-sends a VST3 session's last preset before it restores the plug-in's state,
		-- and the program's parameter changes then land after that state, so edits made on top of
		-- a host preset come back as the preset's values. Set the program's values directly here,
		-- so the session round trip itself is what this checks.
		write (proc, plug, "band1Water", "Low Water", 0.85)
		write (proc, plug, "air", "Air", 0.72)
	else
		check (plug:load_preset (preset), "Ardour loaded it")
	end
	sleep (0.5) -- let the plug-in's parameter changes reach Ardour
	write (proc, plug, "mix", "Mix", 0.8)
	write (proc, plug, "decay", "Decay", format == "vst3" and decay_normalised (7) or 7)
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
