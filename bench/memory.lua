-- For wrk with one thread; the arguments are the server's process id and the paths to ask for in
-- turn. Prints by how many KiB the server's resident memory grows from the 10,000th answer to the
-- 1,000,000th, and exits.

local server, baseline
local requests, sent, answered = {}, 0, 0

local function residentKiB()
    local file = assert(io.open("/proc/" .. server .. "/smaps_rollup"))
    local size = file:read("*a"):match("Rss:%s*(%d+)")
    file:close()
    return tonumber(size)
end

function init(arguments)
    server = arguments[1]
    for i = 2, #arguments do requests[i - 1] = wrk.format("GET", arguments[i]) end
end

function request()
    sent = sent + 1
    return requests[sent % #requests + 1]
end

function response(status)
    if status ~= 200 then os.exit(1) end
    answered = answered + 1
    if answered == 10000 then baseline = residentKiB() end
    if answered == 1000000 then
        print("Growth: " .. residentKiB() - baseline)
        os.exit(0)
    end
end
