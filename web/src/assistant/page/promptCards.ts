// The starting prompts of each persona on the assistant page. A prompt that begins with
// "/" and a skill's command runs that skill; bracketed words are for the writer to fill.
// Titles, badges and descriptions are catalogue texts ("cowriter.template.<id>.title", ".badge", ".description").
import type { PersonaId } from "./personas.ts";

export interface PromptCard {
  id: string;
  personaId: PersonaId;
  category: string;
  prompt: string;
}

export const PROMPT_CARDS: readonly PromptCard[] = [
  {
    id: "sop-story-brainstorm",
    personaId: "student",
    category: "admissions",
    prompt: "Help me find the story for my statement of purpose for [program] at [university]. Ask me five questions about my background, a turning point and my goals, then suggest three angles that connect them into one clear narrative."
  },
  {
    id: "sop-outline",
    personaId: "student",
    category: "admissions",
    prompt: "/outline Build an outline for my statement of purpose for [program]: opening hook, academic background, research interests, why this program, and career goals. Keep each section to two or three bullet points I can expand."
  },
  {
    id: "statement-types",
    personaId: "student",
    category: "admissions",
    prompt: "Explain the difference between a statement of purpose, a personal statement and a research statement for [program]. For each, tell me what the committee looks for and one common mistake that second-language writers make."
  },
  {
    id: "professor-cold-email",
    personaId: "student",
    category: "email",
    prompt: "Draft a short, polite email to Professor [name] asking whether they are taking master's or PhD students in [field]. Mention one of their papers, [paper], my relevant experience, and attach my CV. Under 150 words."
  },
  {
    id: "recommendation-request",
    personaId: "student",
    category: "email",
    prompt: "Write an email asking [teacher name] for a recommendation letter for [program]. Remind them which course I took, one project they saw, the deadline [date], and offer to send a summary of my achievements."
  },
  {
    id: "keep-my-voice",
    personaId: "student",
    category: "editing",
    prompt: "/formalize Make my selected paragraph sound more academic but keep my own voice and ideas. Do not add new claims; only fix tone, word choice and grammar, and tell me briefly what you changed."
  },
  {
    id: "explain-my-mistakes",
    personaId: "student",
    category: "learning",
    prompt: "/grammar Check my essay and, for each mistake, explain the rule in simple English with one more example, so I can avoid it next time. Group repeated mistakes together."
  },
  {
    id: "ielts-task2-practice",
    personaId: "student",
    category: "learning",
    prompt: "Give me an IELTS Writing Task 2 question on [topic]. After I write my answer, score it on the four criteria, explain each score, and rewrite one paragraph at band 8 so I can compare."
  },
  {
    id: "lit-synthesis",
    personaId: "academic",
    category: "research",
    prompt: "/library Synthesize what my library says about [topic]: group the sources by position, show where they agree and disagree, and point out the gap my paper on [my question] could fill. Cite every claim."
  },
  {
    id: "cars-intro",
    personaId: "academic",
    category: "writing",
    prompt: "/draft-section Draft an introduction for my paper on [topic] using the CARS model: establish the territory, show the niche in prior work, and occupy it with my aim and contribution. Leave [citation] slots where sources belong."
  },
  {
    id: "peer-review",
    personaId: "academic",
    category: "review",
    prompt: "Act as a critical peer reviewer for [journal]. Read my manuscript and give major and minor comments on the argument, method, evidence and clarity, each with a concrete suggestion for revision."
  },
  {
    id: "humanize-polish",
    personaId: "academic",
    category: "editing",
    prompt: "/humanize Make the selected passage read naturally, as a careful human academic would write it: vary sentence length, cut filler and stock phrases, and keep every technical term and claim exactly as it is."
  },
  {
    id: "academic-translate",
    personaId: "academic",
    category: "translation",
    prompt: "/translate Translate the selected passage into academic English. Keep the discipline's terminology, render citations unchanged, and list any terms where you had to choose between two possible translations."
  },
  {
    id: "exec-abstract",
    personaId: "academic",
    category: "writing",
    prompt: "/summarize Write a 200-word abstract for my paper: background, aim, method, main findings with numbers, and implications. Then write a three-sentence plain-language summary for non-specialists."
  },
  {
    id: "apa-citations",
    personaId: "academic",
    category: "citations",
    prompt: "/cite Add APA 7 citations to the background claims in my draft, using sources from my library. Do not cite my own findings, and mark any claim that needs a source I do not have yet."
  },
  {
    id: "bias-audit",
    personaId: "academic",
    category: "review",
    prompt: "/bias Audit my draft for biased or loaded language, overgeneralized claims and one-sided framing. Quote each passage, explain the concern and suggest a more neutral wording."
  },
  {
    id: "vc-cold-email",
    personaId: "founder",
    category: "fundraising",
    prompt: "Write a cold email to [investor] at [fund] about my startup [company], which [one-line description]. Include traction [metric], why they are the right investor, and a clear ask for a 20-minute call. Under 120 words."
  },
  {
    id: "pitch-narrative",
    personaId: "founder",
    category: "fundraising",
    prompt: "/outline Turn my notes into a pitch narrative: problem, why now, solution, market size, business model, traction, team, and the ask. One slide title and two talking points per section."
  },
  {
    id: "investor-update",
    personaId: "founder",
    category: "updates",
    prompt: "Draft a monthly investor update for [company]: highlights, key metrics [metrics], lowlights and what we learned, priorities for next month, and two specific asks where investors can help."
  },
  {
    id: "board-update",
    personaId: "founder",
    category: "updates",
    prompt: "Prepare a concise board update for [quarter]: summary, performance against plan, cash and runway [numbers], key risks with mitigations, and the decisions I need from the board."
  },
  {
    id: "founder-linkedin-post",
    personaId: "founder",
    category: "social",
    prompt: "Write a LinkedIn post about [milestone or lesson] at [company]. Open with a specific moment, share one honest lesson, and end with a question for readers. No hashtags stuffing, under 200 words."
  },
  {
    id: "press-answers",
    personaId: "founder",
    category: "press",
    prompt: "A journalist from [outlet] asked me: [questions]. Draft clear, quotable answers of two or three sentences each that stay on message about [key message] and avoid claims we cannot back up."
  },
  {
    id: "exec-hiring-post",
    personaId: "founder",
    category: "hiring",
    prompt: "Write a job post for a [role] at [company]: what the person will own in the first six months, the problems they will solve, what we offer, and who should not apply. Plain, honest language."
  },
  {
    id: "founder-voice-polish",
    personaId: "founder",
    category: "editing",
    prompt: "/tighten Tighten the selected text so it sounds like a confident founder: shorter sentences, active verbs, concrete numbers, no buzzwords. Keep my meaning and every fact unchanged."
  },
  {
    id: "exec-decision-memo",
    personaId: "professional",
    category: "memos",
    prompt: "Write a one-page decision memo on [decision]: context, options with pros, cons and costs, my recommendation, risks, and the decision needed by [date]. Lead with the recommendation."
  },
  {
    id: "b2b-client-proposal",
    personaId: "professional",
    category: "proposals",
    prompt: "Draft a proposal for [client] to solve [problem]: their situation in their words, our approach in three phases, deliverables, timeline, price [price], and why us. Keep it under two pages."
  },
  {
    id: "meeting-synthesis-action",
    personaId: "professional",
    category: "meetings",
    prompt: "/summarize Turn my meeting notes into a summary: decisions made, open questions, and an action list with owner and due date for each item. Flag anything that was left ambiguous."
  },
  {
    id: "executive-email-polish",
    personaId: "professional",
    category: "email",
    prompt: "/formalize Polish the selected email for a senior executive: put the ask in the first line, cut it by a third, keep a warm but direct tone, and end with a clear next step."
  },
  {
    id: "competitive-matrix",
    personaId: "professional",
    category: "analysis",
    prompt: "Build a competitive comparison of [our product] against [competitors] on price, key features, target customer, strengths and weaknesses, as a table, followed by three positioning takeaways."
  },
  {
    id: "qbr-quarterly-review",
    personaId: "professional",
    category: "reports",
    prompt: "Draft a quarterly business review for [team or client]: goals versus results [numbers], wins, misses and why, customer feedback, and priorities for next quarter with measurable targets."
  },
  {
    id: "launch-announcement",
    personaId: "professional",
    category: "communications",
    prompt: "Write an announcement of [product or feature] for [audience]: what is new, the problem it solves, how to get started, and one customer quote placeholder [quote]. Friendly and specific."
  },
  {
    id: "positioning-brief",
    personaId: "professional",
    category: "strategy",
    prompt: "Write a positioning brief for [product]: target customer, their main pain, the category we compete in, our unique value, proof points, and a one-sentence positioning statement."
  },
  {
    id: "high-retention-article",
    personaId: "creator",
    category: "articles",
    prompt: "/outline Outline an article on [topic] that keeps readers to the end: a hook in the first two lines, a promise, five sections each ending with a reason to keep reading, and a strong close."
  },
  {
    id: "viral-hooks-angles",
    personaId: "creator",
    category: "social",
    prompt: "/ideas Give me ten hooks and five angles for a post about [topic] aimed at [audience]. Mix curiosity, contrarian, story and data hooks, and say which one you would test first and why."
  },
  {
    id: "newsletter-deep-dive",
    personaId: "creator",
    category: "newsletter",
    prompt: "Draft a newsletter deep dive on [topic]: a personal opening, three key insights with examples, one practical takeaway readers can use this week, and a question to reply to."
  },
  {
    id: "humanize-creator-voice",
    personaId: "creator",
    category: "editing",
    prompt: "/humanize Rewrite the selected draft so it sounds like me talking to a friend: contractions, short lines, one concrete detail per paragraph. Keep every fact and my opinions as they are."
  },
  {
    id: "thought-leadership-thread",
    personaId: "creator",
    category: "social",
    prompt: "Turn my idea about [topic] into a thread of eight posts: a bold first post, one point per post with an example, and a final post that sums up and invites discussion."
  },
  {
    id: "landing-page-copy",
    personaId: "creator",
    category: "marketing",
    prompt: "Write landing page copy for [product]: headline, subheadline, three benefit blocks, social proof placeholder [testimonial], objections answered, and a call to action. Clear over clever."
  },
  {
    id: "video-script",
    personaId: "creator",
    category: "video",
    prompt: "Write a [length]-minute video script on [topic]: a 10-second hook, the main points with suggested b-roll in brackets, a mid-video reason to stay, and a call to action at the end."
  },
  {
    id: "sponsor-pitch-email",
    personaId: "creator",
    category: "partnerships",
    prompt: "Draft a sponsorship pitch to [brand]: who my audience is with numbers [stats], why they fit the brand, two partnership ideas, rates or a request for their budget, and a clear next step."
  },
  {
    id: "interactive-lesson-plan",
    personaId: "teacher",
    category: "planning",
    prompt: "Create a [length]-minute lesson plan on [topic] for [level] students: learning objectives, a warm-up, two interactive activities, a check for understanding, and homework."
  },
  {
    id: "detailed-rubric",
    personaId: "teacher",
    category: "assessment",
    prompt: "Build a grading rubric for [assignment] with four criteria and four performance levels, each described in observable terms students can understand, plus point values."
  },
  {
    id: "constructive-feedback",
    personaId: "teacher",
    category: "feedback",
    prompt: "Write constructive feedback on this student's work for [assignment]: two specific strengths, two priorities for improvement with how to fix them, and an encouraging closing line."
  },
  {
    id: "feynman-simplifier",
    personaId: "teacher",
    category: "explaining",
    prompt: "/simplify Explain [concept] as if to a 12-year-old: plain words, one everyday analogy, and a short check question. Then list the terms I should introduce next."
  },
  {
    id: "study-guide-quiz",
    personaId: "teacher",
    category: "assessment",
    prompt: "Make a study guide on [topic] with key ideas and definitions, followed by a ten-question quiz mixing multiple choice and short answers, with an answer key at the end."
  },
  {
    id: "assignment-brief",
    personaId: "teacher",
    category: "planning",
    prompt: "Write an assignment brief for [task]: purpose, instructions step by step, length and format, the deadline [date], how it will be assessed, and tips for doing well."
  },
  {
    id: "recommendation-letter",
    personaId: "teacher",
    category: "letters",
    prompt: "Draft a recommendation letter for [student] applying to [program]: how long I have known them, two specific examples of their ability and character, and a strong closing endorsement."
  },
  {
    id: "simplify-reading",
    personaId: "teacher",
    category: "explaining",
    prompt: "/simplify Rewrite the selected text for [level] English learners: shorter sentences, common words, key terms kept and glossed in brackets, and three comprehension questions at the end."
  },
  {
    id: "personal-memoir",
    personaId: "personal",
    category: "stories",
    prompt: "Help me write a memoir piece about [memory]. Ask me three questions about the place, the people and how I felt, then draft a scene that shows rather than tells."
  },
  {
    id: "creative-story-scene",
    personaId: "personal",
    category: "stories",
    prompt: "Write the opening scene of a story about [character] who [situation]. Set the mood in the first line, give the character a clear want, and end the scene with a small surprise."
  },
  {
    id: "natural-fluency-polish",
    personaId: "personal",
    category: "editing",
    prompt: "/paraphrase Make the selected text sound like a fluent native speaker wrote it, without changing what I mean. Then list the three changes that matter most and why."
  },
  {
    id: "reflective-journal",
    personaId: "personal",
    category: "journaling",
    prompt: "Guide me through a reflective journal entry about [event]: what happened, what I felt, what I learned, and one thing I will do differently. Ask one question at a time."
  },
  {
    id: "heartfelt-letter-speech",
    personaId: "personal",
    category: "letters",
    prompt: "Write a heartfelt [letter or speech] for [person] on [occasion]: a warm opening, two specific memories, what they mean to me, and a closing wish. About [length] words."
  },
  {
    id: "everyday-message",
    personaId: "personal",
    category: "messages",
    prompt: "Help me write a message to [person] about [situation]. Keep it friendly and clear, the right length for [email or chat], and give me a more formal and a more casual version."
  },
  {
    id: "explain-grammar-simply",
    personaId: "personal",
    category: "learning",
    prompt: "/explain Explain the grammar problem in my selected sentence in simple words: what is wrong, the rule, the corrected sentence, and two more examples so I can practise."
  },
  {
    id: "conversation-practice",
    personaId: "personal",
    category: "learning",
    prompt: "Let's practise English conversation about [topic] at [level]. Play [role], keep your turns short, and after every three of my replies correct my two most important mistakes."
  }
];
