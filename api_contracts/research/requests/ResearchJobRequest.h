#pragma once

namespace tavlin {

// What every research request has in common: nothing on the wire, since the kind travels only in the
// path. The submitting call takes this type and writes the request as its concrete record.
class ResearchJobRequest {
public:
    virtual ~ResearchJobRequest();

protected:
    ResearchJobRequest() = default;
    ResearchJobRequest(const ResearchJobRequest&) = default;
    ResearchJobRequest(ResearchJobRequest&&) = default;
    ResearchJobRequest& operator=(const ResearchJobRequest&) = default;
    ResearchJobRequest& operator=(ResearchJobRequest&&) = default;
};

}  // namespace tavlin
