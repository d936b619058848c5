# Reference values of Cochran's Q, its p value and I^2 for tst_heterogeneity.cpp and the command line's
# tests: R's metafor (Debian's r-cran-metafor), a fixed-effect model with the entries' SEMs as standard
# errors. Run: Rscript heterogeneityreferences.R
suppressMessages(library(metafor))
show <- function(name, yi, sei) {
  r <- rma(yi = yi, sei = sei, method = "FE")
  cat(sprintf("%s: Q %.10g  QEp %.10g  I2 %.10g\n", name, r$QE, r$QEp, r$I2))
}
show("worked", c(10, 12), c(1, 2))
show("sign exponent", c(10, -12), c(1, 2))
show("exponent form", c(2.3e-6, 2.32e-6), c(4e-7, 4.1e-7))
show("limits 95", c(10, 11), c(4 / (2 * qt(0.975, 9)), 4 / (2 * qt(0.975, 11))))
show("limits 90", c(10, 11), c(4 / (2 * qt(0.95, 9)), 4 / (2 * qt(0.95, 11))))
show("exports pooled", c(10.5, 12.25, 1234.5, 1100.25), c(1.25, 0.75, 5.5, 4))
show("exports A", c(10.5, 12.25), c(1.25, 0.75))
show("exports B", c(1234.5, 1100.25), c(5.5, 4))
n <- c(4, 9, 16, 25)
sem <- (c(14.48, 13.98, 1246.22, 1108.51) - c(6.52, 10.52, 1222.78, 1091.99)) / (2 * qt(0.975, n - 1))
show("lo-de-ci A", c(10.5, 12.25), sem[1:2])
show("lo-de-ci B", c(1234.5, 1100.25), sem[3:4])
show("integers grouped", c(1234, 2345), c(57, 61))
show("three, one far off", c(10, 10.5, 30), c(1, 1.5, 2))
show("five", c(5.1, 4.8, 5.6, 5.0, 4.4), c(0.3, 0.25, 0.4, 0.2, 0.35))
show("two of SEM 0.5, 2 apart", c(1, 3), c(0.5, 0.5))
show("limits.csv, group A", c(10, 11), c(2 / qt(0.975, 9), 2 / qt(0.975, 11)))
show("SD 2 with n 4, SD 3 with n 1", c(10, 12), c(2 / sqrt(4), 3))
