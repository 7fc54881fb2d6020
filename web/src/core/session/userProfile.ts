// The signed-in user's profile as "/v1/auth/me" answers it, checked at the edge.
import { z } from "zod";

export const PLANS = ["free", "spark", "pro", "max"] as const;
export type Plan = (typeof PLANS)[number];

export const BETA_STATUSES = ["beta_waitlist", "beta_applied", "beta_active", "active"] as const;
export type BetaStatus = (typeof BETA_STATUSES)[number];

const nullableText = z.string().nullable().optional().transform((v) => v ?? null);

export const subscriptionSchema = z
  .object({
    status: z.string().nullable().optional().transform((v) => v ?? null),
    renewsAt: nullableText,
    cancelAtPeriodEnd: z.boolean().optional().default(false),
  })
  .nullable()
  .optional()
  .transform((v) => v ?? null);

export const userProfileSchema = z.object({
  id: z.string().min(1),
  email: z.string(),
  name: nullableText,
  emailVerified: z.boolean().optional().default(false),
  createdAt: z.string(),
  betaStatus: z.enum(BETA_STATUSES).catch("active"),
  plan: z.enum(PLANS).catch("free"),
  subscription: subscriptionSchema,
  accessSource: nullableText,
  tierBoost: nullableText,
  tierBoostUntil: nullableText,
  trialEndsAt: nullableText,
  onboardingCompleted: z.boolean().optional().default(false),
  nativeLanguage: nullableText,
  targetLanguage: nullableText,
  occupation: nullableText,
  isTestAccount: z.boolean().optional().default(false),
  legacySignupYear: z.number().int().nullable().optional().transform((v) => v ?? null),
  authorshipConsentAt: nullableText,
  /** New documents start recording their authorship. */
  authorshipProtectionEnabled: z.boolean().optional(),
  wordCreditsBalance: z.number().nullable().optional().transform((v) => v ?? null),
  /** The document a new account lands in once. */
  welcomeDocumentId: z.string().nullable().optional(),
});

export type UserProfile = z.output<typeof userProfileSchema>;
export type Subscription = NonNullable<UserProfile["subscription"]>;

export function parseUserProfile(value: unknown): UserProfile {
  return userProfileSchema.parse(value);
}
